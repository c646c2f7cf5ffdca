# NUVEX without its filespecs asks for them on its prompt screen.
clear
nuvex
exit 0
