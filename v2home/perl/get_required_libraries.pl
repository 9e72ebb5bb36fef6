#!/usr/bin/perl
# The library lister of packaging (run by bin/telva_invoke
# -v2-generic-perl-script perl/get_required_libraries.pl FILE):
#
#   get_required_libraries.pl FILE
#
# Prints the shared libraries that FILE (a program or a shared library)
# needs, as the program's own loader resolves them, one path per line:
#   - x86-64 files: ldd;
#   - i386 files: the file's own loader (its PT_INTERP, /lib/ld-linux.so.2
#     for a library) run under qemu-i386 with --list, which needs no kernel
#     support for 32-bit programs.
# Left out: the loader itself and the C library's own parts (libc, libm,
# libpthread, libdl, librt, ...), which must be those of the machine the
# package runs on, and the kernel's virtual objects. A file that is no ELF
# file, or is linked statically, needs nothing: no line, status 0.
#
# Exit status 1 with one line on standard error when FILE cannot be read,
# is an ELF file of another machine, names a library the loader does not
# find, or the listing fails; 2 for a wrong command line.
use strict;
use warnings;

my $program = 'get_required_libraries.pl';

sub fail {
    print STDERR "$program: $_[0]\n";
    exit 1;
}

if (@ARGV != 1) {
    print STDERR "usage: $program FILE\n";
    exit 2;
}
my $file = $ARGV[0];
fail("cannot read $file: not a regular file") if -e $file && !-f $file;
open(my $in, '<:raw', $file) or fail("cannot read $file: $!");
my $header = '';
read($in, $header, 64);
exit 0 if length($header) < 20 || substr($header, 0, 4) ne "\x7fELF";
my $class = ord(substr($header, 4, 1));    # 1: 32-bit, 2: 64-bit
my $data = ord(substr($header, 5, 1));     # 1: little-endian
fail("$file is not a little-endian ELF file") if $data != 1;
my $machine = unpack('v', substr($header, 18, 2));

# The program headers: the loader named by PT_INTERP, and whether there is
# a PT_DYNAMIC at all.
my ($phoff, $phentsize, $phnum);
if ($class == 1) {
    ($phoff) = unpack('V', substr($header, 28, 4));
    ($phentsize, $phnum) = unpack('vv', substr($header, 42, 4));
} elsif ($class == 2) {
    ($phoff) = unpack('Q<', substr($header, 32, 8));
    ($phentsize, $phnum) = unpack('vv', substr($header, 54, 4));
} else {
    fail("$file is an ELF file of an unknown class");
}
my ($interp, $dynamic);
for my $i (0 .. $phnum - 1) {
    my $entry = '';
    seek($in, $phoff + $i * $phentsize, 0) or fail("cannot read $file: $!");
    read($in, $entry, $phentsize) == $phentsize or fail("cannot read $file: truncated");
    my $type = unpack('V', $entry);
    $dynamic = 1 if $type == 2;
    next if $type != 3;
    my ($offset, $size) = $class == 1 ? unpack('x4 V x4 x4 V', $entry)
                                      : unpack('x8 Q< x8 x8 Q<', $entry);
    seek($in, $offset, 0) or fail("cannot read $file: $!");
    read($in, $interp, $size) == $size or fail("cannot read $file: truncated");
    $interp =~ s/\0.*//s;
}
close($in);
exit 0 unless $dynamic;

my @command;
if ($class == 2 && $machine == 62) {
    @command = ('ldd', '--', $file);
} elsif ($class == 1 && $machine == 3) {
    @command = ('qemu-i386', '-L', '/', $interp || '/lib/ld-linux.so.2', '--list', $file);
} else {
    fail("$file is an ELF file for another machine (e_machine $machine)");
}

# The C library's own parts and the loaders.
my $system = qr/^(ld-linux.*|libc\.so\..*|libm\.so\..*|libmvec\.so\..*|libpthread\.so\..*|libdl\.so\..*|librt\.so\..*|libutil\.so\..*|libresolv\.so\..*|libnsl\.so\..*|libanl\.so\..*|libBrokenLocale\.so\..*|libnss_.*|libthread_db\.so\..*|libc_malloc_debug\.so\..*|libmemusage\.so|libpcprofile\.so)$/;

# The listing with its errors (a loader run with --list stops at the first
# library it cannot open and says so on standard error).
my $pid = open(my $list, '-|');
fail("cannot run $command[0]: $!") unless defined $pid;
if ($pid == 0) {
    open(STDERR, '>&', \*STDOUT);
    exec(@command) or exit 127;
}
my @libraries;
while (my $line = <$list>) {
    chomp $line;
    if ($line =~ /^\s*(\S+)\s+=>\s+not found/ ||
        $line =~ /error while loading shared libraries: (\S+): cannot open shared object file/) {
        fail("$file needs $1, which the loader does not find");
    }
    if ($line =~ /^\s*(\S+)\s+=>\s+(\/.*?)\s+\(0x[0-9a-fA-F]+\)\s*$/) {
        my ($name, $path) = ($1, $2);
        my ($base) = $path =~ m{([^/]+)$};
        next if $name =~ $system || $base =~ $system;
        push @libraries, $path;
    }
}
close($list);
fail("listing the libraries of $file failed: $command[0] ended with status " . ($? >> 8))
    if $? != 0;
print "$_\n" for @libraries;
exit 0;
