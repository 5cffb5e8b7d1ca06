// The state of restoring a lost link, kept by the main window while it lasts.
#pragma once

#include "app/MainUnit.h"

struct TForm1::TReconnect {};
