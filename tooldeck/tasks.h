// The tasks behind the menu's nine entries. Each runs its fixed steps and answers the entry
// that is current when the menu comes back.
#pragma once

#include "tooldeck/menu.h"

namespace tooldeck {

// Runs the task of `entry` (1 to 9); answers the entry current afterwards.
int run_task(Menu& menu, int entry);

}  // namespace tooldeck
