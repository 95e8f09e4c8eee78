#pragma once
// Resource identifiers of the window tests' own resources (ui_test_resources.rc).

#define IDI_UI_TEST_ICON 101
