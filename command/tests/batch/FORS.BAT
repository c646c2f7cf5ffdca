@echo off
rem FOR over a set, and over a wildcard.
for %%v in (red green,blue) do echo colour %%v
for %%f in (*.TXT) do type %%f
for %%f in (NOSUCH*.*) do echo never shown
echo after
