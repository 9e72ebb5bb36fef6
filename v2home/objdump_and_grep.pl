#!/usr/bin/perl
# objdump_and_grep.pl EXECUTABLE SYMBOL: prints "1" when the executable holds
# the symbol, defined or referenced, in its symbol table or its dynamic
# symbol table; "0" otherwise (also when it cannot be read or has no symbols).
# The program asks it whether a simulation executable is linked for a
# single-kernel simulator (the symbol svGetUserData).
#
# `nm` runs without a shell, the executable as one argument after "--"; its
# complaints ("no symbols") go nowhere, so that the one line printed is the
# whole answer. Usage errors: a message on standard error and status 2.
use strict;
use warnings;

if (@ARGV != 2) {
    print STDERR "objdump_and_grep.pl: usage: objdump_and_grep.pl EXECUTABLE SYMBOL\n";
    exit 2;
}
my ($executable, $symbol) = @ARGV;

open(STDERR, '>', '/dev/null');
my $found = 0;
for my $table ([], ['--dynamic']) {
    last if $found;
    my $nm;
    next unless open($nm, '-|', 'nm', @$table, '--', $executable);
    while (my $line = <$nm>) {
        # "ADDRESS TYPE NAME" for a defined symbol, "TYPE NAME" for a
        # referenced one; a versioned dynamic name is "NAME@VERSION".
        my @fields = split ' ', $line;
        next unless @fields >= 2;
        my $name = $fields[-1];
        $name =~ s/@.*//;
        if ($name eq $symbol) {
            $found = 1;
            last;
        }
    }
    close $nm;
}
print $found ? "1\n" : "0\n";
