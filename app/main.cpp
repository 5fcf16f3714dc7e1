// Process entry of the Lotscope window.
int main()
{
    return 0;
}
