@echo off
rem %0 to %9, and SHIFT past %9.
echo %0 %1 %2 %3 %4 %5 %6 %7 %8 %9
shift
echo %0 %1 %2 %3 %4 %5 %6 %7 %8 %9
:next
if "%1"=="" goto end
echo [%1]
shift
goto next
:end
echo end: [%0] [%1]
