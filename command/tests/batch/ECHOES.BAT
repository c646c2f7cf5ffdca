rem The echo of each line while ECHO is on, and "@" and ECHO OFF.
echo one
@echo two
echo
echo. 
echo 100%% sure
@echo off
echo three
echo
@echo on
rem back on
@echo off
