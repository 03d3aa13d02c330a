#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the sample dish lists maso.dat, bezmasa.dat and sladka.dat.

    python3 make_samples.py [output folder]      (default: the folder of this script)

The files are what the program itself writes: Windows-1250 bytes, one name a line, every
line ended by CR LF, in Czech alphabetical order without regard to case. Standard library
only; the output is the same on every run.
"""

import os
import sys

MASO = """
Svíčková na smetaně s knedlíkem
Vepřo knedlo zelo
Hovězí guláš s knedlíkem
Segedínský guláš
Španělský ptáček s rýží
Smažený řízek s bramborovým salátem
Kuře na paprice s těstovinami
Pečené kuře s bramborem
Koprová omáčka s hovězím masem
Rajská omáčka s hovězím masem
Vepřová pečeně se špenátem
Uzené maso s bramborovou kaší
Sekaná s bramborovou kaší
Karbanátky s bramborem
Moravský vrabec se zelím
Pečená kachna se zelím a knedlíkem
Husa s červeným zelím
Čevapčiči s hranolky
Chilli con carne
Plněné papriky s rajskou omáčkou
Kuřecí nudličky na kari s rýží
Srbské rizoto
Játra na cibulce s rýží
Klobása s hořčicí a chlebem
Znojemská pečeně s rýží
Štěpánská pečeně
Hovězí tatarák s topinkami
Vepřová kotleta na grilu
Zelňačka s klobásou
Dršťková polévka
Chlupaté knedlíky se zelím a uzeným
Králík na smetaně
Jelení guláš
Pečené koleno s hořčicí a křenem
Žebírka na medu
Čína s kuřecím masem
Ďábelská topinka
Řízek po cikánsku
Cikánská pečeně
Bratislavské plecko
"""

BEZMASA = """
Smažený sýr s hranolky
Smažený květák s bramborem
Čočka na kyselo s vejcem
Hrachová kaše s cibulkou
Fazolový guláš
Houbový guláš
Kulajda
Bramboráky
Bramborové knedlíky s dušeným zelím
Špenát s vejcem a bramborem
Vaječná omeleta se zeleninou
Zeleninové rizoto
Houbový kuba
Knedlíky s vejci
Zapečené těstoviny se sýrem a brokolicí
Těstoviny s rajčatovou omáčkou
Bramborový salát s vejcem
Zapečené brambory se sýrem
Cuketové placky
Čočkové karbanátky
Česnečka s krutony
Chřest s holandskou omáčkou
Cibulová polévka s krutony
Pórkový koláč
Lečo s vejci
Plněné žampiony
Pečené brambory s tvarohem
Rýže s houbami
Řízek z celeru s bramborovou kaší
Šťouchané brambory se špenátem
Žampiony na smetaně s rýží
Halušky se sýrem
Kapustové karbanátky
Pizza se žampiony
Kuskus se zeleninou
Dýňové rizoto
Volské oko s bramborem
Zeleninové lasagne
Gnocchi se šalvějí
Hermelín s brusinkami
"""

SLADKA = """
Palačinky s marmeládou
Lívance s borůvkami
Jahodové knedlíky
Švestkové knedlíky
Meruňkové knedlíky
Dukátové buchtičky se šodó
Rýžový nákyp s jablky
Krupicová kaše s kakaem
Jablečný závin
Tvarohový závin
Bublanina s třešněmi
Kynuté knedlíky s borůvkami
Vdolky s povidly
Koblihy
Trhanec s jablečným pyré
Žemlovka s jablky a tvarohem
Bramborové šišky s mákem
Nudle s mákem
Nudle s tvarohem
Perník s povidly
Bábovka s kakaem
Chlebový nákyp s ovocem
Francouzské toasty
Tvarohové knedlíky s jahodami
Tvarohové lívanečky
Ovesná kaše s ovocem
Povidlové taštičky
Rohlíkový nákyp
Rýžová kaše se skořicí
Řezy s tvarohem a meruňkami
Zapečené ovoce s drobenkou
Mléčná rýže s ovocem
Škubánky s mákem
Čokoládové palačinky
Makový koláč
Cmunda s povidly
Buchty s povidly
Ovocné kynuté knedlíky
"""

# Czech alphabet: č, ř, š, ž are letters of their own, after c, r, s, z; "ch" is one
# letter after h. Other accents (á, é, ě, í, ó, ú, ů, ý, ď, ť, ň) count only when the names
# are otherwise equal.
ALPHABET = "a b c č d e f g h ch i j k l m n o p q r ř s š t u v w x y z ž".split()
PRIMARY = {letter: rank + 1 for rank, letter in enumerate(ALPHABET)}
PLAIN = str.maketrans("áéěíóúůýďťň", "aeeiouuydtn")
ACCENT_RANK = {"á": 1, "é": 1, "í": 1, "ó": 1, "ú": 1, "ý": 1, "ě": 2, "ď": 2, "ť": 2, "ň": 2, "ů": 3}


def letters(name):
    """The name as collation elements: (letter, accent rank, is upper case)."""
    result = []
    i = 0
    while i < len(name):
        c = name[i]
        low = c.lower()
        if low == "c" and i + 1 < len(name) and name[i + 1].lower() == "h":
            result.append(("ch", 0, c.isupper()))
            i += 2
            continue
        result.append((low.translate(PLAIN), ACCENT_RANK.get(low, 0), c.isupper()))
        i += 1
    return result


def primary_key(name):
    key = []
    for letter, _, _ in letters(name):
        if letter in PRIMARY:
            key.append(PRIMARY[letter])
        elif letter == " ":
            key.append(0)  # a blank sorts before every letter
        else:
            raise ValueError("no place in the order for %r in %r" % (letter, name))
    return tuple(key)


def czech_key(name):
    elements = letters(name)
    return (primary_key(name), tuple(e[1] for e in elements), tuple(e[2] for e in elements))


def names(block):
    return [line.strip() for line in block.strip().splitlines()]


def write_list(path, block):
    dishes = sorted(names(block), key=czech_key)
    # The order must not rest on accents or case alone, where collators may differ.
    for a, b in zip(dishes, dishes[1:]):
        if primary_key(a) == primary_key(b):
            raise ValueError("%r and %r differ only by accents or case" % (a, b))
    data = "".join(dish + "\r\n" for dish in dishes).encode("cp1250")
    with open(path, "wb") as f:
        f.write(data)
    return dishes


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for file_name, block in (("maso.dat", MASO), ("bezmasa.dat", BEZMASA), ("sladka.dat", SLADKA)):
        dishes = write_list(os.path.join(out, file_name), block)
        print("%s: %d dishes" % (file_name, len(dishes)))


if __name__ == "__main__":
    main()
