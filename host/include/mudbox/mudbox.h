// The host's whole interface for plug-ins.
#pragma once

#include <mudbox/kernel.h>
#include <mudbox/math.h>
#include <mudbox/mesh.h>
#include <mudbox/node.h>
#include <mudbox/scene.h>
#include <mudbox/store.h>
#include <mudbox/stream.h>
