#pragma once
// The world's component types by name, for templates and scenes (once per process).
void RegisterWorldTypes();
