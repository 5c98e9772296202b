#include "recording/modAppRecord.h"

#include "shell/app.h"
