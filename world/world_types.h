#pragma once
// The world's component types by name, for templates and scenes (once per process).
void RegisterWorldTypes();
// The hub scenes' and scene content's types; RegisterWorldTypes calls it.
void RegisterHubTypes();
// The adventure scenes' types; RegisterWorldTypes calls it.
void RegisterAdventureTypes();
