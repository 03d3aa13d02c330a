#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a list file of N made-up Czech dish names for the benchmarks: shuffled, in
Windows-1250 with CR LF line ends, as the program's own lists are.

usage: gen_names.py N OUT [--seed S] [--shape SHAPE]   (seed 1, shape "bench" unless given)

About half of the names are drawn from a few hundred everyday dishes and so repeat
exactly; the other half carry a number and are nearly all different. Upper and lower
case, accented letters, "ch", inner and leading blanks are all there, so that a sort by
Czech rules has real work to do. The same N and seed give the same bytes on every
machine (Python's random.Random is specified to repeat across versions).

Other shapes, for the sort: "unique" (every name different), "long" (60-200 characters),
"prefix" (long shared beginnings), "diacritics" (heavy in accents and "ch"). Sorted and
reversed files are made from the program's own save of a bench file (bench/run_table.py).
"""
import argparse
import random

MAINS = ["vepřová pečeně", "hovězí guláš", "kuřecí řízek", "svíčková", "chlupaté knedlíky",
         "čočka na kyselo", "bramboráky", "houbový kuba", "zelňačka", "rybí filé",
         "krůtí nudličky", "sekaná", "štěpánská pečeně", "plněné papriky", "žemlovka",
         "tvarohové knedlíky", "lívance", "palačinky", "ovocné knedlíky", "rizoto",
         "Chodské koláče", "Španělský ptáček", "Ďábelská topinka", "Česnečka", "Úhoř",
         "Řepné placky", "Šumavské vdolky", "Žampionový kuba", "chřest", "Chleba s máslem"]
SIDES = ["s knedlíkem", "s rýží", "s bramborem", "s chlebem", "s hranolky", "na smetaně",
         "na česneku", "s tvarohem", "s povidly", "s mákem", "po selsku", "po myslivecku",
         "na houbách", "s křenem", "se zelím", "s kaší", "", ""]


def name(rnd, unique):
    text = f"{rnd.choice(MAINS)} {rnd.choice(SIDES)}".strip()
    if unique:
        return f"{text} č. {rnd.randrange(1_000_000)}"
    look = rnd.random()
    if look < 0.1:
        return "  " + text  # a leading blank, as hand-edited files have
    if look < 0.2:
        return text.upper()
    return text


LETTERS = "abcdefghijklmnoprstuvyzáčďéěíňóřšťúůýž"
ACCENTED = "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ"


def shaped(rnd, shape):
    if shape == "unique":
        return f"{rnd.choice(MAINS)} {rnd.choice(SIDES)} {rnd.randrange(10**12):012d}"
    if shape == "long":
        words = []
        while sum(len(w) + 1 for w in words) < rnd.randrange(60, 200):
            words.append(rnd.choice(MAINS + SIDES) or "a")
        return " ".join(words)[:200]
    if shape == "prefix":
        return "Polévka z kořenové zeleniny s krupicovými noky a " + \
            "".join(rnd.choice(LETTERS) for _ in range(rnd.randrange(1, 12)))
    # diacritics: accented letters, "ch" in every case, mixed case
    parts = []
    for _ in range(rnd.randrange(3, 9)):
        pick = rnd.random()
        parts.append(rnd.choice(["ch", "Ch", "CH", "cH", "c", "h"]) if pick < 0.35 else
                     rnd.choice(ACCENTED) if pick < 0.8 else rnd.choice(LETTERS))
        if rnd.random() < 0.15:
            parts.append(" ")
    return "".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("n", type=int)
    parser.add_argument("out")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--shape", default="bench",
                        choices=["bench", "unique", "long", "prefix", "diacritics"])
    args = parser.parse_args()
    rnd = random.Random(args.seed)
    if args.shape == "bench":
        names = [name(rnd, rnd.random() < 0.5) for _ in range(args.n)]
    else:
        names = [shaped(rnd, args.shape) for _ in range(args.n)]
    rnd.shuffle(names)
    with open(args.out, "wb") as f:
        f.write(b"".join(x.encode("cp1250") + b"\r\n" for x in names))


if __name__ == "__main__":
    main()
