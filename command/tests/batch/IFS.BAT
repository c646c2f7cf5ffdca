@echo off
rem IF in its three forms, each with NOT.
exit3
if errorlevel 3 echo level 3 or more
if errorlevel 4 echo never shown
if not errorlevel 4 echo below 4
if exist ECHOES.BAT echo ECHOES.BAT exists
if not exist NOSUCH.TXT echo NOSUCH.TXT does not
if "%1"=="alpha" echo first is alpha
if not %2==alpha echo second is not alpha
if %1 == %1 echo blanks around ==
if a==b echo never shown
if not a==b if errorlevel 1 echo nested
