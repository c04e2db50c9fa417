-- 10 M calls of a one-parameter function that returns its parameter + 1.
local function inc(p)
    return p + 1
end
local r = 0
for i = 1, 10000000 do
    r = inc(r)
end
print("call " .. r)
