#include "vault/VaultFile.h"
