@echo off
rem CALL returns; a batch file named without CALL takes the place of this one.
echo before
call called one two
echo after the call
called three
echo never shown
