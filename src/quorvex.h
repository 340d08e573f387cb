// The plug-in's entry: the record the host finds as __myplugin, and the "Quorvex" menu.
#pragma once

#include <mudbox/mudbox.h>

// The plug-in record, exported under this unmangled name.
extern mudbox::Plugin __myplugin;
