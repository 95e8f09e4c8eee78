// Resource and command ids of the player program. The resource script (VelomaPlayer.rc) includes
// this file, so it holds preprocessor definitions only.
#pragma once

// Strings, icon, menu, accelerators.
#define IDS_APP_TITLE 103     // "VELOMA_WQN_3.1_Video_Player": underscores become blanks
#define IDI_VELOMAPLAYER 107  // the application icon, also every tool window's
#define IDC_VELOMAPLAYER 109  // the main window's class name string, menu and accelerators
#define IDS_WINDOW_CLASS 109  // the class name string: "ZUNK_Legacy_VELOMA_ZUZIDIV_UDIZEV"
#define IDR_MAINMENU 109      // the menu bar
#define IDR_ACCELERATORS 109  // the accelerator table

// The generic parameter dialog "Get Parameters": 15 rows of a label and an edit field.
#define IDD_GET_PARAMETERS 129
#define IDC_PARAM_LABEL_1 1001
#define IDC_PARAM_FIELD_1 1033
#define IDC_PARAM_LABEL_2 1004
#define IDC_PARAM_FIELD_2 1034
#define IDC_PARAM_LABEL_3 1006
#define IDC_PARAM_FIELD_3 1035
#define IDC_PARAM_LABEL_4 1008
#define IDC_PARAM_FIELD_4 1007
#define IDC_PARAM_LABEL_5 1021
#define IDC_PARAM_FIELD_5 1017
#define IDC_PARAM_LABEL_6 1022
#define IDC_PARAM_FIELD_6 1018
#define IDC_PARAM_LABEL_7 1023
#define IDC_PARAM_FIELD_7 1019
#define IDC_PARAM_LABEL_8 1024
#define IDC_PARAM_FIELD_8 1020
#define IDC_PARAM_LABEL_9 1009
#define IDC_PARAM_FIELD_9 1010
#define IDC_PARAM_LABEL_10 1011
#define IDC_PARAM_FIELD_10 1012
#define IDC_PARAM_LABEL_11 1013
#define IDC_PARAM_FIELD_11 1014
#define IDC_PARAM_LABEL_12 1025
#define IDC_PARAM_FIELD_12 1026
#define IDC_PARAM_LABEL_13 1027
#define IDC_PARAM_FIELD_13 1028
#define IDC_PARAM_LABEL_14 1029
#define IDC_PARAM_FIELD_14 1030
#define IDC_PARAM_LABEL_15 1031
#define IDC_PARAM_FIELD_15 1032

// The player's volume icons, handed to every player window as its five control pictures in the
// order 135, 140, 139, 138, 137: muted, volume 0, then rising volume.
#define IDB_VOLUME_MUTED 135
#define IDB_VOLUME_HIGH 137
#define IDB_VOLUME_MEDIUM 138
#define IDB_VOLUME_LOW 139
#define IDB_VOLUME_ZERO 140

// Commands. Those marked "no item" are carried by no menu item or accelerator: they act when
// some sender posts them.
#define IDM_ABOUT 104
#define IDM_EXIT 105
#define ID_FILE_OPEN 32771
#define ID_FILE_CLOSE 32772
#define ID_VIEW_ACTUAL_SIZE 32774  // no item
#define ID_FRAMERATE_12 32778
#define ID_FRAMERATE_24 32779
#define ID_FRAMERATE_48 32780
#define ID_FRAMERATE_96 32781
#define ID_FRAMERATE_60 32782
#define ID_FRAMERATE_120 32783
#define ID_FRAMERATE_100 32784
#define ID_RESIZE_FIT_CHILD 32786   // no item: ChildWindowResizePolicy kFitChildToClient
#define ID_RESIZE_KEEP_CHILD 32787  // no item: kKeepChildSize
#define ID_FRAMERATE_50 32790
#define ID_FRAMERATE_30 32791
#define ID_FRAMERATE_90 32793
#define ID_FRAMERATE_25 32795
#define ID_VIEW_STATISTICS 32801
#define ID_VIEW_FULLSCREEN 32803
#define ID_RESIZE_SCALE_CHILD 32807  // no item: kScaleChildToFit
#define ID_VIEW_VELOMA_ZOOM 32809
#define ID_FRAMERATE_70 32812
#define ID_FRAMERATE_75 32813
#define ID_MODFILE_TOGGLE_ZOOM 32825       // no item
#define ID_MODFILE_DEFAULT_ZOOM_100 32826  // no item
#define ID_MODFILE_DEFAULT_ZOOM_200 32827  // no item
#define ID_VIEW_GO_TO_FRAME 32829
#define ID_FILE_SAVE_FRAME 32831
#define ID_KEEP_WINDOW_SIZE 32833  // no item
#define ID_CACHE_TINY 32840  // frame-cache sizes: g_frameCacheSizes
#define ID_CACHE_SMALL 32841
#define ID_CACHE_MEDIUM 32842
#define ID_CACHE_LARGE 32843
#define ID_CACHE_MAXIMUM 32844
#define ID_CACHE_ULTRA 32845
#define ID_PAUSE_ON_OPEN 32846
#define ID_STATS_FONT_12 32854
#define ID_STATS_FONT_14 32855
#define ID_STATS_FONT_16 32856
#define ID_STATS_FONT_18 32857
#define ID_STATS_FONT_24 32858
#define ID_STATS_FONT_36 32859
#define ID_BUFFERED_READING 32861
#define ID_MODFILE_DISPLAY_SIZE 32862  // no item
#define ID_VIEW_CROP_BOTTOM 32864
#define ID_FRAMERATE_1 32866
#define ID_FILE_PROPERTIES 32867
#define ID_FULLSCREEN_MANUAL 32869
#define ID_FULLSCREEN_AUTO 32871
#define ID_FILE_MRU_1 32896  // Ctrl+1 .. Ctrl+7, and the "(Empty)" placeholder of "Open Recent"
#define ID_FILE_MRU_2 32897
#define ID_FILE_MRU_3 32898
#define ID_FILE_MRU_4 32899
#define ID_FILE_MRU_5 32900
#define ID_FILE_MRU_6 32901
#define ID_FILE_MRU_7 32902
#define ID_TOGGLE_SUBTITLES 32903        // no item
#define ID_TOGGLE_LOCAL_NARRATION 32904  // no item
#define ID_HELP_MANUAL 32916
#define ID_LIBRARIES_LOAD 32923      // no item
#define ID_LIBRARIES_FOLDERS 32924   // no item
#define ID_SET_PLAYBACK_RANGE 32926  // no item
#define ID_WINDOW_PLAYLISTS 32928
#define ID_SUBTITLE_ADD 32931           // no item
#define ID_SUBTITLE_EDIT 32932          // no item
#define ID_SUBTITLE_DELETE 32933        // no item
#define ID_SUBTITLES_SAVE 32935         // no item
#define ID_ACCESS_SUBTITLE_FILE 32938   // no item
#define ID_ACCESS_NARRATION_FILE 32939  // no item
#define ID_ACCESS_PLAYLIST_FILE 32941
#define ID_STATS_FONT_9 32945
#define ID_STATS_FONT_10 32946
#define ID_STATS_FONT_11 32947
#define ID_STATS_MANAGER 32949
#define ID_PLAYLIST_KEEP_ON_TOP 32951       // posted for the playlist window
#define ID_STATS_MANAGER_KEEP_ON_TOP 32953  // posted for the statistics manager
#define ID_WINDOW_OPTIONS 32955
#define ID_OPTIONS_KEEP_ON_TOP 32957  // posted for the options window; also its system menu item
#define ID_FILE_OPEN_FOLDER 32959
#define ID_MAGNIFIER_KEEP_ON_TOP 32962  // posted for the magnifier window
#define ID_TOGGLE_MAGNIFIER 32964       // no item
// Statistics font sizes offered only by the player's context menu.
#define ID_STATS_FONT_48 32966
#define ID_STATS_FONT_72 32967

// The recent-file entries of the "Open Recent" popup, and the media-library entries.
#define ID_MRU_FIRST 34980
#define ID_MRU_LAST 34999
#define ID_LIBRARY_FIRST 35000

// Frame, play range, properties and About dialogs (app/resources/frame_dialogs.rc).
#define IDD_ABOUTBOX 103                // "About the Application"; captioned "About the <name>"
#define IDC_ABOUT_NAME_VERSION 1000     // name and version lines
#define IDC_ABOUT_ICON 1030             // the application icon at 48 x 48
#define IDC_ABOUT_COPYRIGHT 1031        // copyright text and licensed portions
#define IDC_ABOUT_MAINT_INTRO 1032      // maintenance introduction
#define IDC_ABOUT_WEBSITE 1033          // the product's web address
#define IDC_ABOUT_COMPONENTS 1034       // list box of the installed components
#define IDC_ABOUT_SEPARATOR 1035        // etched line
#define IDC_ABOUT_PROVIDER_PICTURE 1036 // bitmap 149 beside the provider's name
#define IDC_ABOUT_MAINT_PROVIDER 1037   // maintenance provider's name
#define IDC_ABOUT_MAINT_WEBSITE 1038    // maintenance provider's web address
#define IDC_ABOUT_COMPANY 1039          // maker's name, address and telephone
#define IDD_PROPERTIES 130              // the properties of the open file (modeless)
#define IDC_PROPS_LABELS 1001
#define IDC_PROPS_VIDEO_PICTURE 1003    // shown for a video: bitmap 132
#define IDC_PROPS_VALUES 1004
#define IDC_PROPS_IMAGE_PICTURE 1005    // shown for a single frame: bitmap 131
#define IDB_PROPS_IMAGE 131
#define IDB_PROPS_VIDEO 132
#define IDD_PLAY_SUBRANGE 146           // "Play Subrange" (modal)
#define IDC_SUBRANGE_START 1002
#define IDC_SUBRANGE_END 1003
#define IDB_ABOUT_PROVIDER 149

// The developer's test properties window: the template of its resource-based row. The file box,
// "-" and "+" take the ids of row 0 (9500, 10000, 10500) once the row is made.
#define IDD_TEST_PROPERTY_ROW 147
#define IDC_TEST_ROW_FILE 1002
#define IDC_TEST_ROW_CHECK1 1006
#define IDC_TEST_ROW_CHECK2 1007
#define IDC_TEST_ROW_COMBO 1009
#define IDC_TEST_ROW_ADD 1024
#define IDC_TEST_ROW_REMOVE 1025
#define IDC_TEST_ROW_GROUP 1030

// The subtitle dialog: start time, duration, text and narration of one subtitle.
#define IDD_SUBTITLE 142
#define IDC_SUBTITLE_NARRATION_LABEL 1001
#define IDC_SUBTITLE_TEXT 1002
#define IDC_SUBTITLE_DURATION 1003
#define IDC_SUBTITLE_START 1004
#define IDC_SUBTITLE_NARRATION 1005
#define IDC_SUBTITLE_WORKING 1006
#define IDC_SUBTITLE_CALCULATE 1024
