#!/usr/bin/perl
# is_executable.pl [--design] OBJECT: prints "1" when the object file
# defines one of the program entry points, "0" otherwise (also when it
# cannot be read); run through bin/telva_invoke -v2-generic-perl-script
# make/is_executable.pl.
#
# The entry points: "main", SystemC's "sc_main" (declared extern "C" by
# SystemC 2.3.4) and the three C++ manglings of an sc_main written without
# that declaration: sc_main(int, char**), sc_main(int, const char**) and
# sc_main(int, const char* const*). The symbols are those `nm
# --defined-only` lists as code (T or W), run without a shell.
#
# The answer is kept in OBJECT.entry with the object's size and
# modification time (to the fraction of a second the system keeps, as make
# compares them; a copy that keeps the times, as `cp -a` does, keeps the
# record good): asked again about the same object, the script answers from
# there without nm, so that a build with nothing to do stays quick. An
# object written anew is asked of nm again; a record that cannot be written
# is left out. --design: the object is a design's own, which is to hold an
# entry point: a record saying it holds none is not taken (nm is asked).
use strict;
use warnings;
use Time::HiRes ();

my %entries = map { $_ => 1 }
    qw(main sc_main _Z7sc_mainiPPc _Z7sc_mainiPPKc _Z7sc_mainiPKPKc);

my $design = @ARGV && $ARGV[0] eq '--design';
shift @ARGV if $design;
my $object = shift @ARGV;
if (!defined $object || @ARGV) {
    print STDERR "is_executable.pl: usage: is_executable.pl [--design] OBJECT\n";
    exit 2;
}
my @identity = Time::HiRes::stat($object);
my $key = @identity ? join(' ', @identity[7, 9]) : undef;
my $record = "$object.entry";
if (defined $key && open(my $in, '<', $record)) {
    my $line = <$in>;
    close $in;
    if (defined $line && $line =~ /^([01]) (.*)$/ && $2 eq $key && !($design && $1 eq '0')) {
        print "$1\n";
        exit 0;
    }
}
my $found = 0;
if (open(my $nm, '-|', 'nm', '--defined-only', $object)) {
    while (my $line = <$nm>) {
        my @fields = split ' ', $line;
        next unless @fields >= 2;
        my ($type, $name) = @fields[-2, -1];
        $found = 1 if $type =~ /^[TW]$/ && $entries{$name};
    }
    close $nm;
    if (defined $key && $? == 0) {
        my $temporary = "$record.$$";
        if (open(my $out, '>', $temporary)) {
            print $out "$found $key\n";
            if (close $out) {
                rename $temporary, $record or unlink $temporary;
            } else {
                unlink $temporary;
            }
        }
    }
}
print $found ? "1\n" : "0\n";
