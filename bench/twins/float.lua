-- 20 M rounds of x += sin(x + 1).  Lua has only doubles: the four decimals
-- printed are few enough to match the single-precision Qv and C twins.
local sin = math.sin
local x = 0.5
for i = 1, 20000000 do
    x = x + sin(x + 1)
end
print(string.format("float %.4f", x))
