// AT-SPI roles as the helper's roles and subroles. The helper's logic tells elements apart by the
// platform's role names (its role sets, the walk's numbering, the web area, rows and cells), so
// each AT-SPI role maps to the name of the control a user would take it for. Roles with no
// counterpart are groups: containers the logic reads through.
#include <atspi/atspi-constants.h>

#include "platform/linux/atspi_tables.h"

namespace orvel::linux_desktop {
namespace {

struct Entry {
  AtspiRole role;
  const char* axRole;
  const char* subrole;  // nullptr: none
};

// One row per AT-SPI role whose name is decided by the role alone. Roles missing here are groups;
// the roles decided by their context are handled in axRoleFor below.
constexpr Entry kRoles[] = {
    {ATSPI_ROLE_INVALID, "AXUnknown", nullptr},
    {ATSPI_ROLE_UNKNOWN, "AXUnknown", nullptr},
    {ATSPI_ROLE_EXTENDED, "AXUnknown", nullptr},
    {ATSPI_ROLE_REDUNDANT_OBJECT, "AXUnknown", nullptr},
    {ATSPI_ROLE_FOCUS_TRAVERSABLE, "AXUnknown", nullptr},
    {ATSPI_ROLE_APPLICATION, "AXApplication", nullptr},
    {ATSPI_ROLE_PUSH_BUTTON, "AXButton", nullptr},
    // A button that opens a menu is the platform's menu button.
    {ATSPI_ROLE_PUSH_BUTTON_MENU, "AXMenuButton", nullptr},
    // A toggle button is a check box drawn as a button on the platform: the toggle subrole.
    {ATSPI_ROLE_TOGGLE_BUTTON, "AXCheckBox", "AXToggle"},
    {ATSPI_ROLE_CHECK_BOX, "AXCheckBox", nullptr},
    {ATSPI_ROLE_RADIO_BUTTON, "AXRadioButton", nullptr},
    // Tabs are radio buttons with the tab subrole on the platform, and the tab strip a tab group.
    {ATSPI_ROLE_PAGE_TAB, "AXRadioButton", "AXTabButton"},
    {ATSPI_ROLE_PAGE_TAB_LIST, "AXTabGroup", nullptr},
    {ATSPI_ROLE_LINK, "AXLink", nullptr},
    {ATSPI_ROLE_HEADING, "AXHeading", nullptr},
    // Texts that are read, not typed into.
    {ATSPI_ROLE_LABEL, "AXStaticText", nullptr},
    {ATSPI_ROLE_STATIC, "AXStaticText", nullptr},
    {ATSPI_ROLE_ACCELERATOR_LABEL, "AXStaticText", nullptr},
    {ATSPI_ROLE_CAPTION, "AXStaticText", nullptr},
    {ATSPI_ROLE_DESCRIPTION_TERM, "AXStaticText", nullptr},
    // A password field is a text field whose subrole keeps its content out of every reading.
    {ATSPI_ROLE_PASSWORD_TEXT, "AXTextField", "AXSecureTextField"},
    {ATSPI_ROLE_EDITBAR, "AXTextField", nullptr},
    {ATSPI_ROLE_TERMINAL, "AXTextArea", nullptr},
    {ATSPI_ROLE_DATE_EDITOR, "AXDateField", nullptr},
    {ATSPI_ROLE_SLIDER, "AXSlider", nullptr},
    // A dial sets a value within a range, as a slider does.
    {ATSPI_ROLE_DIAL, "AXSlider", nullptr},
    {ATSPI_ROLE_SCROLL_BAR, "AXScrollBar", nullptr},
    {ATSPI_ROLE_SCROLL_PANE, "AXScrollArea", nullptr},
    {ATSPI_ROLE_PROGRESS_BAR, "AXProgressIndicator", nullptr},
    {ATSPI_ROLE_LEVEL_BAR, "AXLevelIndicator", nullptr},
    // A spinner (GTK's "animation") is the platform's busy indicator.
    {ATSPI_ROLE_ANIMATION, "AXBusyIndicator", nullptr},
    {ATSPI_ROLE_IMAGE, "AXImage", nullptr},
    {ATSPI_ROLE_ICON, "AXImage", nullptr},
    {ATSPI_ROLE_ARROW, "AXImage", nullptr},
    {ATSPI_ROLE_DESKTOP_ICON, "AXImage", nullptr},
    {ATSPI_ROLE_IMAGE_MAP, "AXImage", nullptr},
    {ATSPI_ROLE_MENU_BAR, "AXMenuBar", nullptr},
    {ATSPI_ROLE_POPUP_MENU, "AXMenu", nullptr},
    {ATSPI_ROLE_MENU_ITEM, "AXMenuItem", nullptr},
    // Check and radio items are plain menu items on the platform (their mark is an attribute).
    {ATSPI_ROLE_CHECK_MENU_ITEM, "AXMenuItem", nullptr},
    {ATSPI_ROLE_RADIO_MENU_ITEM, "AXMenuItem", nullptr},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, "AXMenuItem", nullptr},
    {ATSPI_ROLE_TOOL_BAR, "AXToolbar", nullptr},
    {ATSPI_ROLE_LIST, "AXList", nullptr},
    {ATSPI_ROLE_LIST_BOX, "AXList", nullptr},
    {ATSPI_ROLE_TABLE, "AXTable", nullptr},
    // Tables whose rows nest are outlines on the platform.
    {ATSPI_ROLE_TREE_TABLE, "AXOutline", nullptr},
    {ATSPI_ROLE_TREE, "AXOutline", nullptr},
    {ATSPI_ROLE_TABLE_ROW, "AXRow", nullptr},
    {ATSPI_ROLE_TREE_ITEM, "AXRow", nullptr},
    // Column headers sort their column when pressed: buttons, as on the platform.
    {ATSPI_ROLE_COLUMN_HEADER, "AXButton", nullptr},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, "AXButton", nullptr},
    {ATSPI_ROLE_ROW_HEADER, "AXCell", nullptr},
    {ATSPI_ROLE_TABLE_ROW_HEADER, "AXCell", nullptr},
    {ATSPI_ROLE_SPLIT_PANE, "AXSplitGroup", nullptr},
    {ATSPI_ROLE_RULER, "AXRuler", nullptr},
    // A web page is the platform's web area (the logic reads its address and its busy state).
    {ATSPI_ROLE_DOCUMENT_WEB, "AXWebArea", nullptr},
    {ATSPI_ROLE_COLOR_CHOOSER, "AXColorWell", nullptr},
};

const Entry* entryOf(std::uint32_t role) {
  for (const Entry& entry : kRoles) {
    if (static_cast<std::uint32_t>(entry.role) == role) return &entry;
  }
  return nullptr;
}

}  // namespace

bool isWindowRole(std::uint32_t role) {
  switch (role) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_ALERT:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_COLOR_CHOOSER:
    case ATSPI_ROLE_FONT_CHOOSER:
      return true;
    default:
      return false;
  }
}

RoleNames axRoleFor(const RoleFacts& facts) {
  const std::uint32_t role = facts.role;
  // What stands at the top of an application is a window, whatever kind: a frame is a standard
  // window, dialogs and their specialised kinds are dialogs. A bare window (GTK's popups and
  // tooltips) stays a window without a subrole.
  if (facts.topLevel && isWindowRole(role)) {
    if (role == ATSPI_ROLE_FRAME) return {"AXWindow", "AXStandardWindow"};
    if (role == ATSPI_ROLE_WINDOW) return {"AXWindow", std::nullopt};
    return {"AXWindow", "AXDialog"};
  }
  switch (role) {
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_INTERNAL_FRAME:
      // A window inside another element (an embedded frame) is read through as a group.
      return {"AXGroup", std::nullopt};
    case ATSPI_ROLE_MENU:
      // GTK gives a menu bar's entries and submenu items the menu role: the platform calls the
      // first menu bar items and the second menu items (each opens its submenu); a menu anywhere
      // else (a combo box's list, a popup) is a menu.
      if (facts.parentRole == ATSPI_ROLE_MENU_BAR) return {"AXMenuBarItem", std::nullopt};
      if (facts.parentRole == ATSPI_ROLE_MENU || facts.parentRole == ATSPI_ROLE_POPUP_MENU) {
        return {"AXMenuItem", std::nullopt};
      }
      return {"AXMenu", std::nullopt};
    case ATSPI_ROLE_COMBO_BOX:
      // A choice from a list is a pop-up button; one whose text can be typed is a combo box.
      if (hasState(facts.states, ATSPI_STATE_EDITABLE)) return {"AXComboBox", std::nullopt};
      return {"AXPopUpButton", std::nullopt};
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
      // GTK 3 gives entries the text role too: the line count tells a field from an area.
      if (hasState(facts.states, ATSPI_STATE_SINGLE_LINE)) return {"AXTextField", std::nullopt};
      if (role == ATSPI_ROLE_ENTRY && !hasState(facts.states, ATSPI_STATE_MULTI_LINE)) {
        return {"AXTextField", std::nullopt};
      }
      return {"AXTextArea", std::nullopt};
    case ATSPI_ROLE_SPIN_BUTTON:
      // GTK's spin button is a text field with arrows: what a user types into. One that cannot
      // be typed into is the platform's incrementor.
      if (hasState(facts.states, ATSPI_STATE_EDITABLE)) return {"AXTextField", std::nullopt};
      return {"AXIncrementor", std::nullopt};
    case ATSPI_ROLE_TABLE_CELL:
      // A GTK tree view gives each row as a cell that holds the row's cells: the platform's row.
      if (facts.hasCellChildren) return {"AXRow", std::nullopt};
      return {"AXCell", std::nullopt};
    case ATSPI_ROLE_DOCUMENT_TEXT:
      // An editable document is a text area; a read-only one a group of its content.
      if (hasState(facts.states, ATSPI_STATE_EDITABLE)) return {"AXTextArea", std::nullopt};
      return {"AXGroup", std::nullopt};
    default:
      break;
  }
  if (const Entry* entry = entryOf(role)) {
    RoleNames names{entry->axRole, std::nullopt};
    if (entry->subrole) names.subrole = entry->subrole;
    return names;
  }
  // Panels, fillers, sections, paragraphs, forms, landmarks, viewports and the like: containers.
  return {"AXGroup", std::nullopt};
}

}  // namespace orvel::linux_desktop
