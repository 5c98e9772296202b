#include "simulation/modClock.h"

#include "shell/app.h"
