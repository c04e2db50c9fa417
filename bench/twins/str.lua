-- 2 M rounds of building a string from a number and adding its length.
local s
local n = 0
for i = 1, 2000000 do
    s = "item" .. i
    n = n + #s
end
print("str " .. n)
