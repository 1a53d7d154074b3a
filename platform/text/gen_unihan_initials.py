#!/usr/bin/python3
"""Writes the table of pinyin initials used by PyHead from the Unihan readings.

Usage: gen_unihan_initials.py Unihan_Readings.txt.bz2 output.inc

For every character with a kMandarin reading, the first letter of its first (most customary)
reading, without tone marks, in capitals. Each entry packs code point and letter into one
32-bit number, (code point << 8) | letter, in ascending order, for a binary search.
"""
import bz2
import sys
import unicodedata


def initial(reading):
    for ch in unicodedata.normalize("NFD", reading):
        if "a" <= ch.lower() <= "z":
            return ch.upper()
    return None


def main():
    source, target = sys.argv[1], sys.argv[2]
    letters = {}
    with bz2.open(source, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#"):
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 3 or parts[1] != "kMandarin":
                continue
            letter = initial(parts[2].split()[0])
            if letter:
                letters[int(parts[0][2:], 16)] = letter
    entries = ["0x%X," % ((cp << 8) | ord(letters[cp])) for cp in sorted(letters)]
    with open(target, "w", encoding="ascii") as out:
        out.write("// Generated from Unihan_Readings.txt by gen_unihan_initials.py; do not edit.\n")
        for i in range(0, len(entries), 8):
            out.write(" ".join(entries[i:i + 8]) + "\n")


if __name__ == "__main__":
    main()
