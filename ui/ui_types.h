#pragma once
// The UI framework's components by type name, for templates and scripts. Made once; the root
// and the panel manager ask for it before they build anything.
void RegisterUIFrameworkTypes();
