#!/usr/bin/env python3
"""Writes the input of bench/cli_lines.sh: N JSON Lines records like {"name":"AtEst","n":7}.

    python3 bench/gen_cli_lines.py [N] > records.jsonl

The names cycle through a few mixed-case words and n counts from 0, so that every record is
distinct but all are of the same size class; N defaults to 1000000.
"""
import sys

NAMES = ["AtEst", "BeTa", "GammaRay", "dElTa", "Epsilon"]


def main() -> None:
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    out = sys.stdout
    lines = []
    for i in range(count):
        lines.append('{"name":"%s","n":%d}\n' % (NAMES[i % len(NAMES)], i % 1000))
        if len(lines) == 10000:
            out.write("".join(lines))
            lines.clear()
    out.write("".join(lines))


if __name__ == "__main__":
    main()
