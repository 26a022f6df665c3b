#pragma once
// The window's dialogs: which exist, created once as children of the window and registered
// with the editor's dialog registry.

class QWidget;

namespace merida {

class EditorContext;
class EditorDialogs;

void RegisterDialogs(EditorContext& context, EditorDialogs& dialogs, QWidget* parent);

}  // namespace merida
