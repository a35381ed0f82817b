"""Writes what the ALSA file output pipes to it into a file at the pace of a real device:
BYTES_PER_SECOND at most. Wine's own null output takes the stream about three times faster
than it plays, so the device would race round the ring faster than the playback thread is
meant to keep up with; paced, it plays in real time, as on Windows. The file appears under
its name only once the stream has ended (OUT.part until then).
Usage: pace_to_file.py OUT BYTES_PER_SECOND   (the stream on standard input)"""
import os
import sys
import time


def main():
    out, rate = sys.argv[1], float(sys.argv[2])
    start, total = time.monotonic(), 0
    with open(out + ".part", "wb") as f:
        while True:
            chunk = sys.stdin.buffer.read1(4096)
            if not chunk:
                break
            f.write(chunk)
            f.flush()
            total += len(chunk)
            ahead = total / rate - (time.monotonic() - start)
            if ahead > 0:
                time.sleep(ahead)
    os.replace(out + ".part", out)


main()
