#!/usr/bin/perl
# is_executable.pl OBJECT: prints "1" when the object file defines one of the
# program entry points, "0" otherwise (also when it cannot be read); run
# through bin/telva_invoke -v2-generic-perl-script make/is_executable.pl.
#
# The entry points: "main", SystemC's "sc_main" (declared extern "C" by
# SystemC 2.3.4) and the three C++ manglings of an sc_main written without
# that declaration: sc_main(int, char**), sc_main(int, const char**) and
# sc_main(int, const char* const*). The symbols are those `nm
# --defined-only` lists as code (T or W), run without a shell.
use strict;
use warnings;

my %entries = map { $_ => 1 }
    qw(main sc_main _Z7sc_mainiPPc _Z7sc_mainiPPKc _Z7sc_mainiPKPKc);

my $object = shift @ARGV;
if (!defined $object || @ARGV) {
    print STDERR "is_executable.pl: usage: is_executable.pl OBJECT\n";
    exit 2;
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
}
print $found ? "1\n" : "0\n";
