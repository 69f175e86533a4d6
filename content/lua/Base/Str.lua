-- Text helpers the host calls by name.
Str = Str or {}

-- The text without control characters (tab and line feed stay); a clean text comes back
-- unchanged, so the input field does not raise its change event again.
function Str.DeleteInvalidChar(text)
    if type(text) ~= "string" then return "" end
    return (text:gsub("[%z\1-\8\11-\31\127]", ""))
end

return Str
