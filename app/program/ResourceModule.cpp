/*
 * Holds one replaceable module handle; while it is null, callers get the running executable's own
 * module.
 */
#include "app/program/ResourceModule.h"

namespace KYV::shell {

namespace {

HINSTANCE g_resourceModule = nullptr;

}  // namespace

HINSTANCE ResourceModule() { return g_resourceModule ? g_resourceModule : GetModuleHandleW(nullptr); }

void SetResourceModule(HINSTANCE module) { g_resourceModule = module; }

}  // namespace KYV::shell
