-- 100 M rounds of an integer add into a sum.  Lua integers are 64-bit and the
-- sum (5.0e15) does not overflow them; folding it to 32 bits at the end gives
-- the value the Qv twin gets by wrapping at every add.
local s = 0
for i = 1, 100000000 do
    s = s + i
end
s = s & 0xFFFFFFFF
if s >= 0x80000000 then s = s - 0x100000000 end
print("loop " .. s)
