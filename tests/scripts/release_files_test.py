"""scripts/release-files.py, the release's files: the .nfo filled in from its template and
CREDITS; the archive with its entries in the order given, dated, with fixed modes, deflated,
the same bytes from the same files; the listing; a WAV file's length; and a usage message, not a
traceback, for a wrong command line."""
import os
import subprocess
import sys
import tempfile
import unittest
import wave
import zipfile

Repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
Script = os.path.join(Repo, "scripts", "release-files.py")


def run(*arguments):
    return subprocess.run([sys.executable, Script, *arguments], cwd=Repo, capture_output=True, text=True)


class ReleaseFilesTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.dir = self.work.name

    def tearDown(self):
        self.work.cleanup()

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_nfo_fills_every_placeholder(self):
        template = self.write("t.in", b"@VERSION@ @COMMIT@ @GLIBC_VERSION@ @CREDIT_GROUP_CAPITALS@ @CREDIT_GROUP@ "
                                      b"@CREDIT_COPYRIGHT@ @CREDIT_GRAPHICS@ @CREDIT_CODE@ @CREDIT_MUSIC@\n")
        result = run("nfo", template, "1.2.3", "abc1234", "2.34")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout,
                         "1.2.3 abc1234 2.34 VEXMOOR Vexmoor Glimmoth Plumcrater Spindleworth Cricketspoon\n")

    def test_zip_order_dates_modes_and_same_bytes(self):
        for name, data in (("quillarion.exe", b"MZ" * 500), ("quillarion", b"\x7fELF" * 300), ("a.nfo", b"text\n")):
            self.write(name, data)
        names = ["quillarion.exe", "a.nfo", "quillarion"]
        archives = []
        for turn in range(2):
            archive = os.path.join(self.dir, f"{turn}.zip")
            result = run("zip", archive, self.dir, "1700000000", *names)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(archive, "rb") as f:
                archives.append(f.read())
            os.utime(os.path.join(self.dir, "a.nfo"), (0, 0))  # the files' own times do not count
        self.assertEqual(archives[0], archives[1])
        entries = zipfile.ZipFile(os.path.join(self.dir, "0.zip")).infolist()
        self.assertEqual([e.filename for e in entries], names)
        for entry in entries:
            self.assertEqual(entry.compress_type, zipfile.ZIP_DEFLATED)
            self.assertEqual(entry.date_time, (2023, 11, 14, 22, 13, 20))
            self.assertEqual(entry.create_system, 3)
        modes = {e.filename: e.external_attr >> 16 for e in entries}
        self.assertEqual(modes, {"quillarion.exe": 0o100755, "quillarion": 0o100755, "a.nfo": 0o100644})
        self.assertLess(entries[0].compress_size, entries[0].file_size)  # packed at a real level

    def test_zip_dates_before_1980_as_1980(self):
        self.write("a", b"x")
        archive = os.path.join(self.dir, "old.zip")
        self.assertEqual(run("zip", archive, self.dir, "0", "a").returncode, 0)
        self.assertEqual(zipfile.ZipFile(archive).infolist()[0].date_time, (1980, 1, 1, 0, 0, 0))

    def test_list_and_seconds(self):
        self.write("a", b"a" * 1000)
        archive = os.path.join(self.dir, "l.zip")
        run("zip", archive, self.dir, "1700000000", "a")
        packed = zipfile.ZipFile(archive).infolist()[0].compress_size
        self.assertEqual(run("list", archive).stdout, f"{1000:>12}  {packed:>12}  a\n")
        path = os.path.join(self.dir, "s.wav")
        with wave.open(path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(b"\0" * 4 * 66150)
        self.assertEqual(run("seconds", path).stdout, "1.5\n")

    def test_wrong_command_lines_print_the_usage(self):
        for arguments in ((), ("bogus",), ("nfo", "t.in"), ("zip", "a.zip", "stage", "0"), ("list",),
                          ("seconds", "a", "b")):
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("usage", result.stderr.lower() + result.stdout.lower())
                self.assertNotIn("Traceback", result.stderr)


if __name__ == "__main__":
    unittest.main()
