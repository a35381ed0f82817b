# Sourced by the scripts that build or check the shipped programs: what is asked of them, said
# once here.

# The Windows exe is a download of its own: it ships within 150 KB, as built (no packer).
quill_exe_size_limit=153600

# quill_glibc_version PROGRAM prints the newest C library version a Linux program asks for
# (2.34, say): the oldest C library it runs on.
quill_glibc_version() {
  objdump -T "$1" | grep -oE 'GLIBC_[0-9.]+' | sed 's/^GLIBC_//' | sort -uV | tail -1
}
