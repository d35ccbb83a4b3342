#include "vault/gui/VaultCommands.h"
