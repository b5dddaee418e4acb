-- Prints a value.
local x = 1
--[[ a long
comment ]]
print(x)
