#pragma once

int groundvalue();
