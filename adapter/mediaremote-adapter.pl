#!/usr/bin/perl
# Runs the now-playing helper that lives in the framework folder named by the first
# argument, handing it the remaining arguments:
#   mediaremote-adapter.pl <framework folder> stream [--no-diff] [--debounce=N]
#   mediaremote-adapter.pl <framework folder> send <n>
#   mediaremote-adapter.pl <framework folder> seek <seconds> [<track id>]
use strict;
use warnings;

my $helperName = 'mpris-now-playing';

my $framework = shift @ARGV;
if (!defined $framework || $framework eq '') {
    print STDERR "mediaremote-adapter: usage: $0 <framework folder> stream|send|seek [arguments]\n";
    exit 2;
}
if (!-d $framework) {
    print STDERR "mediaremote-adapter: no framework folder at $framework\n";
    exit 1;
}
my $helper = "$framework/$helperName";
if (!-f $helper || !-x _) {
    print STDERR "mediaremote-adapter: no helper program at $helper\n";
    exit 1;
}
# The list form with an explicit program never goes through a shell.
{
    no warnings 'exec';  # the message below is the one to show
    exec { $helper } $helper, @ARGV;
}
print STDERR "mediaremote-adapter: cannot run $helper: $!\n";
exit 1;
