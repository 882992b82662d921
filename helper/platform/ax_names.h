// The names of the accessibility interface that the helper uses: attributes it reads or sets,
// roles and subroles it tells apart, actions it performs and notifications it observes. A backend
// that answers these answers everything the helper asks. The names are the system's own strings,
// compared case-sensitively.
#pragma once

namespace orvel {

// ---- Attributes
inline constexpr const char* kAXRoleAttribute = "AXRole";  // the element's role
// Its values include the subroles below; AXSecureTextField and AXSearchField are also role
// strings, so one constant matches a field whichever of the two attributes carries it.
inline constexpr const char* kAXSubroleAttribute = "AXSubrole";
// Title, description, value and placeholder can be read in one round trip with
// axCopyMultipleAttributeValues; each one the element lacks gives an error value in its slot
// rather than an empty string.
inline constexpr const char* kAXTitleAttribute = "AXTitle";
// The value's kind depends on the element, and even a successful axCopyAttributeValue may produce
// null or an unexpected kind, so a reader checks the kind before using it.
inline constexpr const char* kAXValueAttribute = "AXValue";
inline constexpr const char* kAXDescriptionAttribute = "AXDescription";
inline constexpr const char* kAXPlaceholderValueAttribute = "AXPlaceholderValue";
inline constexpr const char* kAXIdentifierAttribute = "AXIdentifier";  // the developer's identifier of an element
// Each child list is a separate attribute asked of the application, and like every read it may
// block until the application answers or the element's messaging timeout ends with
// kAXErrorCannotComplete.
inline constexpr const char* kAXChildrenAttribute = "AXChildren";
inline constexpr const char* kAXContentsAttribute = "AXContents";  // content children some containers list apart
inline constexpr const char* kAXVisibleChildrenAttribute = "AXVisibleChildren";
inline constexpr const char* kAXParentAttribute = "AXParent";
// The same string as kAXWindowRole; only whether it is passed as an attribute or compared with a
// role value tells the two apart.
inline constexpr const char* kAXWindowAttribute = "AXWindow";  // the window an element is in
inline constexpr const char* kAXWindowsAttribute = "AXWindows";  // an application's windows
inline constexpr const char* kAXMainWindowAttribute = "AXMainWindow";
inline constexpr const char* kAXFocusedWindowAttribute = "AXFocusedWindow";
inline constexpr const char* kAXFocusedUIElementAttribute = "AXFocusedUIElement";
inline constexpr const char* kAXFocusedApplicationAttribute = "AXFocusedApplication";  // of the system-wide element
inline constexpr const char* kAXTopLevelUIElementAttribute = "AXTopLevelUIElement";
// The same space as the point given to axCopyElementAtPosition and as the window list, so
// positions pass between them with no flip of y.
inline constexpr const char* kAXPositionAttribute = "AXPosition";  // global top-left point of the element
// Width and height in the same global points, so AXPosition plus AXSize gives the element's frame
// on screen.
inline constexpr const char* kAXSizeAttribute = "AXSize";
inline constexpr const char* kAXEnabledAttribute = "AXEnabled";
// axIsAttributeSettable tells whether the element allows this to be set before an
// axSetAttributeValue is tried.
inline constexpr const char* kAXFocusedAttribute = "AXFocused";
inline constexpr const char* kAXSelectedAttribute = "AXSelected";
inline constexpr const char* kAXMinimizedAttribute = "AXMinimized";
inline constexpr const char* kAXHiddenAttribute = "AXHidden";
inline constexpr const char* kAXFrontmostAttribute = "AXFrontmost";
inline constexpr const char* kAXMainAttribute = "AXMain";
inline constexpr const char* kAXURLAttribute = "AXURL";
inline constexpr const char* kAXSelectedTextAttribute = "AXSelectedText";
inline constexpr const char* kAXSelectedTextRangeAttribute = "AXSelectedTextRange";
// The same string as kAXMenuBarRole; the attribute is read from an application element, while the
// role is compared with an AXRole value.
inline constexpr const char* kAXMenuBarAttribute = "AXMenuBar";  // an application's menu bar
inline constexpr const char* kAXElementBusyAttribute = "AXElementBusy";  // a web area still loading
inline constexpr const char* kAXManualAccessibilityAttribute = "AXManualAccessibility";  // set before first read
inline constexpr const char* kAXEnhancedUserInterfaceAttribute = "AXEnhancedUserInterface";  // set before first read

// ---- Roles
inline constexpr const char* kAXApplicationRole = "AXApplication";
// Shares its string with kAXWindowAttribute, so a role test compares the AXRole value and never a
// bare attribute name.
inline constexpr const char* kAXWindowRole = "AXWindow";
inline constexpr const char* kAXButtonRole = "AXButton";
inline constexpr const char* kAXCheckBoxRole = "AXCheckBox";
inline constexpr const char* kAXRadioButtonRole = "AXRadioButton";
inline constexpr const char* kAXPopUpButtonRole = "AXPopUpButton";
inline constexpr const char* kAXMenuButtonRole = "AXMenuButton";
inline constexpr const char* kAXComboBoxRole = "AXComboBox";
inline constexpr const char* kAXTextFieldRole = "AXTextField";
inline constexpr const char* kAXTextAreaRole = "AXTextArea";
inline constexpr const char* kAXSecureTextFieldRole = "AXSecureTextField";  // also a subrole of text fields
inline constexpr const char* kAXSearchFieldRole = "AXSearchField";  // also a subrole of text fields
inline constexpr const char* kAXStaticTextRole = "AXStaticText";
inline constexpr const char* kAXLinkRole = "AXLink";
inline constexpr const char* kAXHeadingRole = "AXHeading";
inline constexpr const char* kAXGroupRole = "AXGroup";
inline constexpr const char* kAXToolbarRole = "AXToolbar";
inline constexpr const char* kAXScrollAreaRole = "AXScrollArea";
inline constexpr const char* kAXScrollBarRole = "AXScrollBar";
inline constexpr const char* kAXTableRole = "AXTable";
inline constexpr const char* kAXOutlineRole = "AXOutline";
inline constexpr const char* kAXListRole = "AXList";
inline constexpr const char* kAXBrowserRole = "AXBrowser";
inline constexpr const char* kAXRowRole = "AXRow";
inline constexpr const char* kAXCellRole = "AXCell";
// Shares its string with kAXMenuBarAttribute.
inline constexpr const char* kAXMenuBarRole = "AXMenuBar";
inline constexpr const char* kAXMenuBarItemRole = "AXMenuBarItem";
inline constexpr const char* kAXMenuRole = "AXMenu";
inline constexpr const char* kAXMenuItemRole = "AXMenuItem";
inline constexpr const char* kAXWebAreaRole = "AXWebArea";
inline constexpr const char* kAXSliderRole = "AXSlider";
inline constexpr const char* kAXIncrementorRole = "AXIncrementor";
inline constexpr const char* kAXStepperRole = "AXStepper";
inline constexpr const char* kAXDateFieldRole = "AXDateField";
inline constexpr const char* kAXTimeFieldRole = "AXTimeField";
inline constexpr const char* kAXColorWellRole = "AXColorWell";
inline constexpr const char* kAXDisclosureTriangleRole = "AXDisclosureTriangle";
inline constexpr const char* kAXValueIndicatorRole = "AXValueIndicator";
inline constexpr const char* kAXDockItemRole = "AXDockItem";
inline constexpr const char* kAXUnknownRole = "AXUnknown";  // what an element without a readable role counts as

// ---- Subroles
inline constexpr const char* kAXStandardWindowSubrole = "AXStandardWindow";
// These three are compared with an element's AXSubrole value; an element with no readable subrole
// matches none of them.
inline constexpr const char* kAXCloseButtonSubrole = "AXCloseButton";
inline constexpr const char* kAXMinimizeButtonSubrole = "AXMinimizeButton";
inline constexpr const char* kAXFullScreenButtonSubrole = "AXFullScreenButton";
// Equal to kAXSecureTextFieldRole's string, so the same comparison serves whether the name came
// from AXRole or AXSubrole.
inline constexpr const char* kAXSecureTextFieldSubrole = "AXSecureTextField";
inline constexpr const char* kAXSearchFieldSubrole = "AXSearchField";

// ---- Actions
inline constexpr const char* kAXPressAction = "AXPress";
// Each action is run with axPerformAction; axCopyActionNames lists what an element offers, and one
// it does not offer fails with kAXErrorActionUnsupported.
inline constexpr const char* kAXRaiseAction = "AXRaise";
inline constexpr const char* kAXShowMenuAction = "AXShowMenu";
inline constexpr const char* kAXCancelAction = "AXCancel";
inline constexpr const char* kAXConfirmAction = "AXConfirm";
inline constexpr const char* kAXScrollToVisibleAction = "AXScrollToVisible";
inline constexpr const char* kAXShowDefaultUIAction = "AXShowDefaultUI";
inline constexpr const char* kAXShowAlternateUIAction = "AXShowAlternateUI";

// ---- Notifications
inline constexpr const char* kAXValueChangedNotification = "AXValueChanged";
// Each notification is registered per element with axObserverAddNotification on an observer from
// axObserverCreate for that element's process; its callback receives the element and this name,
// and only while the observer is attached to a run loop.
inline constexpr const char* kAXTitleChangedNotification = "AXTitleChanged";
inline constexpr const char* kAXFocusedUIElementChangedNotification = "AXFocusedUIElementChanged";
inline constexpr const char* kAXSelectedChildrenChangedNotification = "AXSelectedChildrenChanged";
inline constexpr const char* kAXSelectedTextChangedNotification = "AXSelectedTextChanged";
// Once it arrives, later calls on that element can answer kAXErrorInvalidUIElement, the error for
// an element that no longer exists.
inline constexpr const char* kAXUIElementDestroyedNotification = "AXUIElementDestroyed";
inline constexpr const char* kAXCreatedNotification = "AXCreated";
inline constexpr const char* kAXLayoutChangedNotification = "AXLayoutChanged";
inline constexpr const char* kAXWindowCreatedNotification = "AXWindowCreated";
inline constexpr const char* kAXMenuOpenedNotification = "AXMenuOpened";

}  // namespace orvel
