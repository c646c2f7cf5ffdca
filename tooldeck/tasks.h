// The tasks behind the menu's nine entries, in the order of the bar; the menu's table of
// entries names each entry's task.
#pragma once

#include "tooldeck/menu.h"

namespace tooldeck::tasks {

int addrbook(Menu& menu);
int users(Menu& menu);
int whoami(Menu& menu);
int nuvex(Menu& menu);
int dir_list(Menu& menu);
int view_ascii(Menu& menu);
int format_a(Menu& menu);
int ignor(Menu& menu);
int run_dos(Menu& menu);

}  // namespace tooldeck::tasks
