@echo off
rem The suite at work from a batch file: frames drawn with FRAMLO, a question asked with
rem PICKYN (its answer is the file YES.YES or NO.NO) and one with PICKYN-LEVEL (its answer is
rem the exit code), and the batch file going on by each answer.
if exist YES.YES del YES.YES
if exist NO.NO del NO.NO
cls
framlo 1 1 24 80 d
framlo 3 5 9 38
framlo 9 76 3 43 s
echo [5;9Hsingle: framlo 3 5 9 38
echo [5;46Hany order: framlo 9 76 3 43 s
echo [11;5HShall we draw one more frame? (arrows, Y, N, Enter)
pickyn 12 5
if exist YES.YES goto more
echo [16;5HNo more frames, then.
goto level
:more
framlo 11 58 15 76 d
echo [13;62HOne more.
:level
if exist YES.YES del YES.YES
if exist NO.NO del NO.NO
echo [17;5HAnd this time the answer is an exit code: end the demo?
pickyn-level 18 5 yes
if errorlevel 2 goto yes
if errorlevel 1 goto no
echo [22;5HEsc: no answer (exit code 0).
goto end
:yes
echo [22;5HYes (exit code 2).
goto end
:no
echo [22;5HNo (exit code 1): the demo ends all the same.
:end
echo [24;1H
