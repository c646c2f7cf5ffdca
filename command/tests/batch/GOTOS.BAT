@echo off
rem GOTO forward and back, %NAME% from the environment, a missing label.
set PASSES=
:again
set PASSES=%PASSES%x
echo pass %PASSES%
if not "%PASSES%"=="xxx" goto again
goto :done
echo never shown
:done
echo done with %PASSES%, %NOSUCHNAME%.
set PASSES=
goto nowhere
echo never shown
