#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A three-list save ("Uložit" over edited lists) cut short at each of its system calls in
turn, and the lists looked at after: run by hand, for the reliability figures.

    crashsaves.py [--mode kill|cut|fail] [--path replace|inplace] [--names N] WORK

  kill   the save is killed as it enters the call (strace inject signal=SIGKILL)
  cut    the same on a LazyFS mount, whose unsynced data is then dropped: a power cut
         (--lazyfs names its built binary)
  fail   the call fails (--error, EIO unless given); the save's message is kept

--path inplace gives each list a second name, so that it is rewritten in place. --calls
names the calls to cut at, --every K takes every K-th of each. After each cut the lists
are loaded by the program (bench_list load, which rolls back a journal), and each must
then hold its old or its new bytes whole; the second names must agree. Needs strace, and
for cut a LazyFS binary and /dev/fuse. WORK is made and filled (lists from
bench/gen_names.py); the build's bench_list does the saves.
"""
import argparse
import os
import re
import shutil
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LISTS = ['maso.dat', 'bezmasa.dat', 'sladka.dat']


def run(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


class Mount:
    """LazyFS over WORK/root at WORK/mnt, for the length of one save."""

    def __init__(self, lazyfs, work):
        self.lazyfs, self.work = lazyfs, work
        self.config = f'{work}/lazyfs.toml'
        with open(self.config, 'w') as f:
            f.write(f'[faults]\nfifo_path="{work}/faults.fifo"\n[cache]\napply_eviction=false\n'
                    f'[cache.simple]\ncustom_size="2gb"\nblocks_per_page=1\n'
                    f'[filesystem]\nlog_all_operations=false\nlogfile="{work}/lazyfs.log"\n')

    def __enter__(self):
        mnt = f'{self.work}/mnt'
        os.makedirs(mnt, exist_ok=True)
        self.proc = subprocess.Popen(
            [self.lazyfs, mnt, '--config-path', self.config, '-o', 'allow_other', '-o',
             'modules=subdir', '-o', f'subdir={self.work}/root', '-f'],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(400):
            if run('mountpoint', '-q', mnt).returncode == 0:
                return mnt
            time.sleep(0.05)
        raise SystemExit('LazyFS did not mount')

    def cut(self):
        with open(f'{self.work}/faults.fifo', 'w') as f:
            f.write('lazyfs::clear-cache\n')
        time.sleep(0.5)  # the fifo is read by another thread of LazyFS

    def __exit__(self, *exc):
        run('fusermount3', '-u', '-z', f'{self.work}/mnt')
        self.proc.wait(timeout=60)


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('work')
    p.add_argument('--mode', choices=['kill', 'cut', 'fail'], default='kill')
    p.add_argument('--path', choices=['replace', 'inplace'], default='replace')
    p.add_argument('--names', type=int, default=100000)
    p.add_argument('--calls', default='pwrite64,write,fsync,ftruncate,fallocate,rename,renameat2,unlink')
    p.add_argument('--every', type=int, default=1)
    p.add_argument('--error', default='EIO')
    p.add_argument('--lazyfs')
    p.add_argument('--bench', default=os.path.join(HERE, '..', 'build', 'bench', 'harness', 'bench_list'))
    a = p.parse_args()
    if a.mode == 'cut' and not a.lazyfs:
        raise SystemExit('--mode cut needs --lazyfs')
    work, bench = os.path.abspath(a.work), os.path.abspath(a.bench)
    root = f'{work}/root'
    os.makedirs(f'{work}/src', exist_ok=True)

    # The old lists as the program writes them, and the new: what one edit3 makes of them.
    old, new = {}, {}
    for i, name in enumerate(LISTS):
        made = f'{work}/src/{name}'
        if not os.path.exists(made):
            run('python3', os.path.join(HERE, '..', 'bench', 'gen_names.py'), str(a.names),
                made + '.raw', '--seed', str(7 + i))
            r = run(bench, 'save', made + '.raw', made)
            assert r.returncode == 0, r.stderr
        old[name] = open(made, 'rb').read()
    shutil.rmtree(f'{work}/once', ignore_errors=True)
    shutil.copytree(f'{work}/src', f'{work}/once')
    assert run(bench, 'edit3', *LISTS, cwd=f'{work}/once').returncode == 0
    for name in LISTS:
        new[name] = open(f'{work}/once/{name}', 'rb').read()

    def fresh():
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        for name in LISTS:
            with open(f'{root}/{name}', 'wb') as f:
                f.write(old[name])
            if a.path == 'inplace':
                os.link(f'{root}/{name}', f'{root}/{name}.kopie')
        os.sync()

    def save(options):
        mount = Mount(a.lazyfs, work) if a.mode == 'cut' else None
        where = mount.__enter__() if mount else root
        try:
            r = subprocess.run(['strace', '-f', '-qq', '-o', f'{work}/trace'] + options +
                               ['--', bench, 'edit3'] + LISTS, cwd=where, capture_output=True,
                               text=True)
            if mount:
                mount.cut()
        finally:
            if mount:
                mount.__exit__()
        said = (r.stdout + r.stderr).strip()
        return 'saved' if said.startswith('save_ms') else said

    fresh()
    said = save(['-e', 'trace=' + a.calls])
    counts = {}
    for line in open(f'{work}/trace'):
        m = re.match(r'^\d+ +(\w+)\(', line)
        if m and m.group(1) in a.calls.split(','):
            counts[m.group(1)] = counts.get(m.group(1), 0) + 1
    print(f'one save: {said}; its calls: {counts}', flush=True)

    runs = torn = rolled = bad = left = 0
    messages = {}
    for call, n in counts.items():
        for k in range(1, n + 1, a.every):
            fresh()
            fault = f'error={a.error}' if a.mode == 'fail' else 'signal=SIGKILL'
            said = save(['-e', 'trace=' + call, '-e', f'inject={call}:{fault}:when={k}'])
            runs += 1
            if a.mode == 'fail':
                messages[said] = messages.get(said, 0) + 1
            problems = []
            for name in LISTS:
                before = open(f'{root}/{name}', 'rb').read()
                if a.mode == 'fail' and said == 'saved' and before != new[name]:
                    problems.append(f'{name}: "saved", but not the new text')
                run(bench, 'load', name, cwd=root)
                after = open(f'{root}/{name}', 'rb').read()
                torn += before not in (old[name], new[name])
                rolled += after != before
                if after not in (old[name], new[name]):
                    problems.append(f'{name}: {len(after)} bytes of neither text')
                if a.path == 'inplace' and open(f'{root}/{name}.kopie', 'rb').read() != after:
                    problems.append(f'{name}: its second name holds other bytes')
            if 'changed by another program' in said:
                problems.append('blames another program: ' + said)
            stray = sorted(set(os.listdir(root)) - set(LISTS) - {n + '.kopie' for n in LISTS})
            left += bool(stray)
            bad += bool(problems)
            if problems or stray:
                print(f'{call} #{k}: {problems} {stray}', flush=True)
    for said, count in sorted(messages.items(), key=lambda m: -m[1]):
        print(f'{count:5} × {said}')
    print(f'{a.mode}, {a.path}, 3 × {a.names} names: {runs} runs, {torn} lists neither old nor '
          f'new before the load, {rolled} changed by the load, runs with a list neither old nor '
          f'new after it or a false message: {bad}, runs that left files beside the lists: {left}')


if __name__ == '__main__':
    main()
