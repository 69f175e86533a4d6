-- Loaded before the game table: shared helpers of the scripts.
json = require("cjson")
DebugLog.LogFormat("PreLoad: ready")
