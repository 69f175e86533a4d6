#pragma once
// The widgets' components by type name, for templates and scripts; made once.
void RegisterWidgetTypes();
