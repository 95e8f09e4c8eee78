#pragma once
// Resource identifiers of the window tests' own resources (ui_test_resources.rc).

#define IDI_UI_TEST_ICON 101

// A parameter dialog: four label and field pairs, OK and Cancel.
#define IDD_UI_TEST_PARAMS 200
#define IDC_UI_TEST_PARAM_LABEL1 201
#define IDC_UI_TEST_PARAM_LABEL2 202
#define IDC_UI_TEST_PARAM_LABEL3 203
#define IDC_UI_TEST_PARAM_LABEL4 204
#define IDC_UI_TEST_PARAM_FIELD1 211
#define IDC_UI_TEST_PARAM_FIELD2 212
#define IDC_UI_TEST_PARAM_FIELD3 213
#define IDC_UI_TEST_PARAM_FIELD4 214

// A parameter dialog of one pair and no buttons.
#define IDD_UI_TEST_PARAMS_BARE 220
#define IDC_UI_TEST_BARE_LABEL 221
#define IDC_UI_TEST_BARE_FIELD 222

// A properties dialog: names, values, a hidden extra control and OK.
#define IDD_UI_TEST_PROPERTIES 230
#define IDC_UI_TEST_NAMES 231
#define IDC_UI_TEST_VALUES 232
#define IDC_UI_TEST_EXTRA 233

// A property row template: group box, automatic check box, push button, editable combo
// box and edit field, in that order, and a label.
#define IDD_UI_TEST_ROW 240
#define IDC_UI_TEST_ROW_GROUP 241
#define IDC_UI_TEST_ROW_CHECK 242
#define IDC_UI_TEST_ROW_BUTTON 243
#define IDC_UI_TEST_ROW_COMBO 244
#define IDC_UI_TEST_ROW_EDIT 245
#define IDC_UI_TEST_ROW_LABEL 246

// A property row template with a label only.
#define IDD_UI_TEST_ROW_BARE 250

// A modal dialog: two time fields, a push button, OK and Cancel.
#define IDD_UI_TEST_MODAL 260
#define IDC_UI_TEST_MODAL_START 261
#define IDC_UI_TEST_MODAL_END 262
#define IDC_UI_TEST_MODAL_BUTTON 263
