#include "vault/gui/RecordCommands.h"
