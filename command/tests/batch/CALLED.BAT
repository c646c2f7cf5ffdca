@echo off
echo in %0 with %1 %2
