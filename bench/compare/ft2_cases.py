#!/usr/bin/env python3
"""Measures how our player and reference players play FastTracker 2's compatibility test cases.

    ft2_cases.py --cases DIR --xmrender PATH [--reference NAME=COMMAND ...] [--work DIR] [CASE ...]

DIR holds the case files (*.xm; none are kept in this repository). Each case is rendered once
through each reference and through our player (xmrender at 44100 Hz, as long as the first
reference's render, or one pass without references), a command that is
given the case file and an output WAV path ({in} and {out}), for example
    openmpt=openmpt123 --batch -q --samplerate 44100 --no-float --force -o {out} {in}
Then, for each render, two figures:
  apart   most cases play the player under test on the left and FastTracker 2's recording on
          the right: the share of the sounding 20 ms windows in which the two sides differ by
          more than 6 dB in level or by more than a quarter in zero crossings (a rough pitch; a
          few per cent for a player that follows FastTracker 2, from onsets);
  level   the whole render's RMS in dBFS, for the cases that stay silent when played right.
  s       the render's length in seconds;
  unlike  against our render, the share of the 20 ms windows in which one of the two is
          sounding and the other is more than 6 dB quieter (for the cases that are not
          self-checking: a voice saying "success" or a sequence of numbers).
A case is flagged (*) where our 'apart' exceeds the first reference's by more than 5 points, or
our level exceeds it by more than 10 dB. Rendering needs nothing from the network.
"""
import argparse
import audioop  # C speed for the window sums; in the standard library of Python 3.11
import math
import pathlib
import shlex
import subprocess
import sys
import wave

RATE = 44100
WINDOW = RATE // 50  # 20 ms
SOUNDING = 0.01 * 32768  # a window whose louder side is above -40 dBFS
LEVEL_APART = 2.0  # 6 dB
PITCH_APART = 0.25  # a quarter of the zero crossings


def read_stereo(path):
    with wave.open(str(path), 'rb') as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2:
            raise ValueError(f'{path}: not 16-bit stereo')
        return w.readframes(w.getnframes())


def measure(pcm):
    """The share of sounding windows whose sides differ (percent), and the RMS level in dBFS.

    The right side is a recording, not in phase with the left, so the sides are compared by
    level and by zero crossings (a rough pitch), not sample by sample."""
    sounding = apart = 0
    step = 4 * WINDOW
    for at in range(0, len(pcm) - step + 1, step):
        frames = pcm[at:at + step]
        left, right = audioop.tomono(frames, 2, 1, 0), audioop.tomono(frames, 2, 0, 1)
        levels = audioop.rms(left, 2), audioop.rms(right, 2)
        if max(levels) < SOUNDING:
            continue
        sounding += 1
        if min(levels) < max(levels) / LEVEL_APART:
            apart += 1
            continue
        crossings = audioop.cross(left, 2), audioop.cross(right, 2)
        if abs(crossings[0] - crossings[1]) > PITCH_APART * max(crossings) + 2:
            apart += 1
    rms = audioop.rms(pcm, 2) if pcm else 0
    level = 20 * math.log10(rms / 32768) if rms > 0 else -120.0
    return (100.0 * apart / sounding if sounding else 0.0), level


def levels(pcm):
    """The mix's RMS level per 20 ms window."""
    step = 4 * WINDOW
    return [audioop.rms(audioop.tomono(pcm[at:at + step], 2, 0.5, 0.5), 2) for at in range(0, len(pcm), step)]


def unlike(ours, theirs):
    """Between two renders of a case: the share of the 20 ms windows (over the longer) in which
    one is sounding and the other more than 6 dB quieter or silent (percent)."""
    length = max(len(ours), len(theirs))
    ours, theirs = ours + [0] * (length - len(ours)), theirs + [0] * (length - len(theirs))
    differing = sounding = 0
    for a, b in zip(ours, theirs):
        if max(a, b) < SOUNDING:
            continue
        sounding += 1
        if min(a, b) < max(a, b) / LEVEL_APART:
            differing += 1
    return 100.0 * differing / sounding if sounding else 0.0


def render(command, case, out):
    """Renders the case: (apart, level, seconds, window levels)."""
    result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or not out.exists():
        raise RuntimeError(f'{case.name}: {shlex.join(command)} failed: {result.stderr.strip()}')
    pcm = read_stereo(out)
    return measure(pcm) + (len(pcm) / 4 / RATE, levels(pcm))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--cases', required=True, type=pathlib.Path)
    parser.add_argument('--xmrender', required=True)
    parser.add_argument('--reference', action='append', default=[], metavar='NAME=COMMAND')
    parser.add_argument('--work', type=pathlib.Path, default=pathlib.Path('/tmp/ft2-cases'))
    parser.add_argument('names', nargs='*', help='case files to measure (default: every *.xm)')
    args = parser.parse_args()
    references = [r.split('=', 1) for r in args.reference]
    args.work.mkdir(parents=True, exist_ok=True)
    cases = [args.cases / n for n in args.names] or sorted(args.cases.glob('*.xm'), key=lambda p: p.name.lower())
    header = f'{"case":28} {"ours apart":>10} {"level":>7} {"s":>5}'
    for name, _ in references:
        header += f' {name + " apart":>14} {"level":>7} {"s":>5} {"unlike":>6}'
    print(header)
    for case in cases:
        # Ours plays as long as the first reference: a pass that ends where a row comes round
        # again would end a pattern loop at its first turn.
        renders = []
        for name, command in references:
            out = args.work / f'{case.stem}.{name}.wav'
            words = [w.replace('{in}', str(case)).replace('{out}', str(out)) for w in shlex.split(command)]
            renders.append(render(words, case, out))
        out = args.work / (case.stem + '.ours.wav')
        length = ['--seconds', f'{renders[0][2]:.3f}'] if renders else ['--pass']
        ours = render([args.xmrender, str(case), '-o', str(out), '--rate', str(RATE)] + length, case, out)
        line = f'{case.name:28} {ours[0]:10.1f} {ours[1]:7.1f} {ours[2]:5.1f}'
        for theirs in renders:
            line += f' {theirs[0]:14.1f} {theirs[1]:7.1f} {theirs[2]:5.1f} {unlike(ours[3], theirs[3]):6.1f}'
        flagged = renders and (ours[0] > renders[0][0] + 5 or ours[1] > renders[0][1] + 10)
        print(line + (' *' if flagged else ''))
        sys.stdout.flush()


if __name__ == '__main__':
    main()
