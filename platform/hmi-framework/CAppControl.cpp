// CAppControl is defined inline in its header; this file gives the class a
// home so that its meta-object (generated from the header) lives in the
// framework library, as it does on the head unit.
#include "CAppControl.h"
